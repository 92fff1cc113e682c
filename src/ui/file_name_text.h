#pragma once
// File names are bytes. Names written on Windows machines and USB sticks come in GBK, which is
// no UTF-8: the toolkit keeps such bytes as they are, so a listed file opens by its own name, and
// the windows show the name decoded.
#include <wx/string.h>

#include <string>

namespace vellum {

// From here on the toolkit reads file names as UTF-8 and keeps each byte that is not UTF-8 in
// the name, so that converting the name back gives the file's own bytes.
void KeepFileNameBytes();

// How a file name reads to the operator: UTF-8 as it is; else decoded as GB18030 where the
// whole name decodes; else each byte that is no UTF-8 written as \xNN.
wxString ShownFileName(const std::string& bytes);
// The same for a name as the toolkit keeps it.
wxString ShownFileName(const wxString& name);

} // namespace vellum
