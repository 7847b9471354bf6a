// The graphics window: the toolpath that host_plot_nci reads from an NCI
// stream, and the SVG picture of entities and toolpath in a view.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cam_host.hpp"

namespace zorb::cam_host {

struct PlotCount {
    int records = 0;
    int rapid = 0;
    int feed = 0;
    int arcs = 0;
};

// Reads NCI records (code line, parameter line) from the stream to its end
// and appends the moves: code 0 rapid (f2 X, f3 Y, f4 Z when given), 1 feed
// (f2 X, f3 Y, f4 Z), 2 clockwise and 3 counter-clockwise arcs (f3 end X,
// f4 end Y, f5 centre X, f6 centre Y, f7 end Z). Other records are passed
// over. The first move starts where it ends: the tool's place before it is
// not known.
PlotCount read_toolpath(std::FILE* stream, std::vector<Move>& moves);

// The picture of the drawing and the toolpath, projected through a view's
// nine doubles (screen x = m0 x + m1 y + m2 z, screen y = m3 x + m4 y + m5 z,
// y up), fitted into the window. Coordinates beyond 1e30 (a box never
// measured) are left out and counted in a comment.
std::string render_svg(const std::vector<Entity>& entities, const std::vector<Move>& toolpath,
                       const double* view, int view_number);

}  // namespace zorb::cam_host
