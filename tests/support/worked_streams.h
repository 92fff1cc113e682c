#pragma once
// The worked example, one closed polyline 20000 by 1000 units (tests/fixtures/plot/example.plt),
// over two blocks with their frames at the default block size: what a plotter receives, and what
// a plot file holds (frames first, no closing move).
inline constexpr const char* kWorkedDeviceStream =
    "IN;PU0,0;"
    "PU0,0;PD15749,0;PU15749,1000;PD0,1000;PD0,0;PU0,0;PD0,1000;PU0,0;PD15749,0;PD15749,1000;PD0,1000;"
    "PU15748,0;PD20000,0;PD20000,1000;PD15748,1000;PU15748,0;PD20000,0;PD20000,1000;PD15748,1000;"
    "PU20000,0;PU;PG;";
inline constexpr const char* kWorkedFileStream =
    "IN;PU0,0;"
    "PU0,0;PD0,1000;PU0,0;PD15749,0;PD15749,1000;PD0,1000;PU0,0;PD15749,0;PU15749,1000;PD0,1000;PD0,0;"
    "PU15748,0;PD20000,0;PD20000,1000;PD15748,1000;PU15748,0;PD20000,0;PD20000,1000;PD15748,1000;"
    "PU;PG;";
