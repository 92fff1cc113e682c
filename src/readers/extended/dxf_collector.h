#pragma once
// The collector of what Debian's dxflib decodes from a DXF file: the header's unit and version,
// the blocks, the model-space entities (paper space is not drawn) and the groups that mark a
// garment pattern, with text decoded into the font's bytes (dxf_text.h).
#include "readers/extended/dxf_drawing.h"

#include <cstdint>
#include <cstdio>
#include <functional>

namespace vellum {

// Reads the file's groups into the drawing. With drawNow, each model-space entity is handed to
// it as soon as the next one begins and is not kept, so that a drawing of a million lines never
// holds them all; entities wait in the drawing from the first that needs the blocks (an insert, a
// dimension), and all of them once the file reads as a garment pattern. Throws ReadRefused when
// the file's count groups ask for more than its fileBytes could hold; the file stays open.
void CollectDxf(FILE* file, uint64_t fileBytes, DxfDrawing& drawing,
                const std::function<void(const DxfEntity&)>& drawNow);

} // namespace vellum
