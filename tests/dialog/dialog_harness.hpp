// The job dialog's side of the test host: a work directory with the dialog's
// NCI files, and the stock box lines of the drawing.
#pragma once

#include <string>
#include <vector>

#include "support/plugin_session.hpp"

namespace dialog_test {

// A work directory holding copies of the dialog's NCI fixtures (PART1.NCI,
// OTHER.NCI).
class dialog_work : public zorb_test::work_directory {
public:
    dialog_work();
};

// The drawing's entities tagged as stock box lines.
std::vector<zorb::cam_host::Entity> box_lines(const zorb::cam_host::Host& host);

// A stock box line as "(x, y, z)-(x, y, z)".
std::string line_text(const zorb::cam_host::Entity& entity);

}  // namespace dialog_test
