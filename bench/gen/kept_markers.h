#pragma once
// Marker files shared by the benchmarks, written once into $VELLUM_BENCH_DIR (default
// /tmp/vellum-bench-markers) and kept for later runs, and the read context they are read with.
#include "readers/read_context.h"

#include <filesystem>
#include <string>

namespace benchgen {

// $VELLUM_BENCH_DIR (default /tmp/vellum-bench-markers), made when missing.
std::filesystem::path BenchFolder();

// The path of the generated marker of about megabytes MB; kind is "plt" or "dxf".
std::string KeptMarker(const char* kind, int megabytes);

// The marker of about megabytes MB written by the shared marker generator, the Python script that
// $VELLUM_MARKER_GEN names (kind "plt" is its hpgl, "dxf" its dxf), kept beside the others.
// Empty when no generator is named or it fails.
std::string GeneratedMarker(const char* kind, int megabytes);

// Labels are stroked with the Hztxt.shx beside the running benchmark, as the programs do.
const ReadContext& BenchReadContext();

} // namespace benchgen
