#include "setup/setup_record.hpp"

#include "util/text.hpp"

namespace zorb {

machine_control& shared_control() {
    static machine_control control{};
    return control;
}

setup_record& setup() {
    // The tool table is the library's own storage, made with the record and
    // never freed: there is no allocation that could fail, and nothing is
    // left behind when the host unloads the plug-in after each m_main.
    static tool_record table[max_tools];
    static setup_record record = [] {
        setup_record fresh{};
        fresh.tools = table;
        return fresh;
    }();
    return record;
}

void reset_setup_record() {
    setup_record& r = setup();
    r.Stock_Table_Z = 0;
    r.Machine_Travels = {0, 0, 0};
    r.ToolChange_position = {0, 0, 0};
    r.Default_Tool = -1;
    r.Four_AxisMode = -1;
    text::copy(shared_control().ControlABCcodes, "+A+B+C");
    r.stock_count = 0;
    r.stocks[0].shape = shape_box;
    r.n_Tools = 0;
    for (std::size_t k = 0; k < max_tools; ++k) r.tools[k] = tool_record{type_tholder, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < work_offsets_cleared; ++i) r.work_offsets[i] = {0, 0, 0};
    for (float& offset : r.diameter_offsets) offset = 0;
    for (float& offset : r.length_offsets) offset = 0;
}

}  // namespace zorb
