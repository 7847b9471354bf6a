/*
 * Parses a session script into a Script, one line at a time. split_words cuts a line into words,
 * and LineReader turns those words either into host state (units, output names, level, views,
 * entities, faults, watched files) or into a step that answers one of the plug-in's requests. All
 * state lines must come before the first step. The first mistake stops parsing with an error of
 * the form "name:line: why". Once the work directory is known, expand_placeholders replaces
 * {script} and {work} in the paths and typed texts, and step_name gives each step kind back its
 * script keyword.
 */
#include "script.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace zorb::cam_host {

namespace {

// Words of one line: blanks separate, "..." keeps blanks (no escapes), and
// # outside quotes starts a comment.
bool split_words(std::string_view line, std::vector<std::string>& words, std::string& why) {
    // A '\r' counts as a blank, so a script with CRLF line ends reads the same as one with LF.
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The closing quote ends the word even when no blank follows: "a b"c gives the words
            // "a b" and "c". An empty "" gives an empty word.
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                why = "a quoted text is not closed";
                return false;
            }
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // An unquoted word runs to the next blank, so a '#' or '"' inside it is kept: a#b
            // stays one word, and only a '#' where a word would start begins a comment.
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// A number of the script. Only a value typed into the dialog may be "inf",
// "-inf" or "nan" (a user can type anything into a number field); a value
// beyond the double range is refused either way.
bool to_real(const std::string& word, double& value, bool finite = true) {
    // strtod itself accepts "inf" and "nan". With finite set, any non-finite result is refused.
    // Otherwise a NaN is taken, and an infinity is taken only when errno stayed 0: typed "inf"
    // passes, while "1e999" overflows with ERANGE to infinity and is refused.
    if (word.empty()) return false;
    char* end = nullptr;
    // strtod sets errno only on an error, so it is cleared first to tell an overflow apart from a
    // typed infinity.
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    if (*end != '\0') return false;
    if (!finite && !std::isfinite(value)) return std::isnan(value) || errno == 0;
    return errno == 0 && std::isfinite(value);
}

bool to_integer(const std::string& word, long long low, long long high, std::int32_t& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts C prefixes: "0x1F" reads as 31 and "010" as 8. The range check on the long
    // long comes before the narrowing cast, and every caller's bounds fit in 32 bits.
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || v < low || v > high) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Reads one line's words into the script; false with why set on a mistake.
class LineReader {
public:
    // One reader per non-empty line. It adds to the script being built and checks event items
    // against the host's dialog definitions.
    LineReader(Script& script, const HostDefinitions& definitions, std::vector<std::string> words, int line)
        : s_(script), d_(definitions), w_(std::move(words)), line_(line) {}

    // w_ is never empty, because parse_script skips lines without words. Step keywords are always
    // taken; any other keyword is refused once the script has a step.
    bool read(std::string& why) {
        const std::string& key = w_[0];
        if (is_step(key)) return read_step(why);
        if (!s_.steps.empty()) {
            why = "'" + key + "' sets the host's state and must come before the session's first answer";
            return false;
        }
        return read_state(why);
    }

private:
    static bool is_step(const std::string& key) {
        for (const char* k : {"choose-file", "pick", "menu", "input", "key", "dialog", "event", "close", "move-file"})
            if (key == k) return true;
        return false;
    }

    // "only item 1 does", "only items 4, 5, 6 do": the dialog's items of that kind.
    std::string items_of_kind(ItemKind kind) const {
        // Lists the items in the order d_.items yields them; for example, text items 4, 5 and 6
        // give "only items 4, 5, 6 do".
        std::string list;
        int count = 0;
        for (const auto& [number, item] : d_.items)
            if (item.kind == kind) list += (count++ ? ", " : "") + std::to_string(number);
        return count == 0 ? "no item does" : count == 1 ? "only item " + list + " does" : "only items " + list + " do";
    }

    // Because a line always has at least one word, count(0, 0, ...) is always false; callers use
    // it only to report the usage text.
    bool count(std::size_t low, std::size_t high, const char* usage, std::string& why) const {
        if (w_.size() >= low && w_.size() <= high) return true;
        why = "expected: " + std::string(usage);
        return false;
    }

    bool real(std::size_t i, double& v, std::string& why, bool finite = true) const {
        if (to_real(w_[i], v, finite)) return true;
        why = "'" + w_[i] + "' is not a number";
        return false;
    }

    bool integer(std::size_t i, long long low, long long high, std::int32_t& v, std::string& why) const {
        if (to_integer(w_[i], low, high, v)) return true;
        why = "'" + w_[i] + "' is not a whole number from " + std::to_string(low) + " to " +
              std::to_string(high);
        return false;
    }

    bool read_state(std::string& why) {
        const std::string& key = w_[0];
        std::int32_t n = 0;
        if (key == "metric") {
            if (!count(2, 2, "metric on|off", why)) return false;
            if (w_[1] != "on" && w_[1] != "off") {
                why = "expected: metric on|off";
                return false;
            }
            s_.metric = w_[1] == "on" ? 1 : 0;
            return true;
        }
        if (key == "nci-directory" || key == "nci-name" || key == "nci-extension") {
            if (!count(2, 2, (key + " <text>").c_str(), why)) return false;
            // The sizes include the terminating zero, so a word of size characters or more is
            // refused.
            const std::size_t size = key == "nci-extension" ? contract::ext_part_size : contract::path_size;
            if (w_[1].size() >= size) {
                why = key + " holds at most " + std::to_string(size - 1) + " characters";
                return false;
            }
            (key == "nci-directory" ? s_.nci_directory : key == "nci-name" ? s_.nci_name : s_.nci_extension) = w_[1];
            return true;
        }
        if (key == "level") {
            if (!count(2, 2, "level <0..255>", why) || !integer(1, 0, 255, n, why)) return false;
            s_.level = static_cast<std::uint8_t>(n);
            return true;
        }
        if (key == "view") {
            if (!count(2, 2, "view <0..7>", why) || !integer(1, 0, 7, n, why)) return false;
            s_.view = static_cast<std::int16_t>(n);
            return true;
        }
        if (key == "view-matrix") {
            Script::ViewMatrix v{};
            // Takes eleven words: the keyword, the view number and nine reals. Every line is
            // appended, so several matrices are kept in script order.
            if (!count(11, 11, "view-matrix <0..7> m0 m1 ... m8", why) || !integer(1, 0, 7, v.view, why))
                return false;
            for (int i = 0; i < 9; ++i)
                if (!real(2 + i, v.m[i], why)) return false;
            s_.view_matrices.push_back(v);
            return true;
        }
        if (key == "entity") return read_entity(why);
        if (key == "fail") return read_fault(why);
        if (key == "watch") {
            if (!count(2, 2, "watch <file>", why)) return false;
            s_.watched.push_back(w_[1]);
            return true;
        }
        why = "unknown keyword '" + key + "'";
        return false;
    }

    bool read_entity(std::string& why) {
        const char* usage = "entity x1 y1 z1 x2 y2 z2 [colour n] [style n] [tag n] [level n]";
        // Seven words for the two points, then field/value pairs, so an odd number of extra words
        // is refused.
        if (w_.size() < 7 || (w_.size() - 7) % 2 != 0) return count(0, 0, usage, why);
        ScriptEntity e;
        contract::line_entity& l = e.line;
        // These defaults stand for any field the line leaves out; when a field is given twice, the
        // later value wins.
        l.type = contract::entity_type_line;
        l.attribute = 1;
        l.colour = 7;
        l.level = 1;
        l.line_style = 1;
        // Words 1 to 3 are the start point and words 4 to 6 the end point.
        for (int i = 0; i < 3; ++i)
            if (!real(1 + i, l.start[i], why) || !real(4 + i, l.end[i], why)) return false;
        for (std::size_t i = 7; i < w_.size(); i += 2) {
            std::int32_t v = 0;
            const std::string& k = w_[i];
            if (k == "colour" || k == "level") {
                if (!integer(i + 1, 0, 255, v, why)) return false;
                (k == "colour" ? l.colour : l.level) = static_cast<std::uint8_t>(v);
            } else if (k == "style" || k == "tag") {
                if (!integer(i + 1, -32768, 32767, v, why)) return false;
                (k == "style" ? l.line_style : l.tag) = static_cast<std::int16_t>(v);
            } else {
                why = "unknown entity field '" + k + "'; expected: " + usage;
                return false;
            }
        }
        // The script line is kept with the entity.
        e.source_line = line_;
        s_.entities.push_back(e);
        return true;
    }

    bool read_fault(std::string& why) {
        const char* usage =
            "fail open|open-read|open-write|write|close|rename <file name, path or *> [n-th only], "
            "or fail full-path|current-directory|short-name|enter-directory [n-th only]";
        if (w_.size() < 2) return count(0, 0, usage, why);
        static const std::pair<const char*, Fault::Kind> file_kinds[] = {
            {"open", Fault::open},   {"open-read", Fault::open_read}, {"open-write", Fault::open_write},
            {"write", Fault::write}, {"close", Fault::close},         {"rename", Fault::rename}};
        static const std::pair<const char*, Fault::Kind> call_kinds[] = {
            {"full-path", Fault::full_path},
            {"current-directory", Fault::current_directory},
            {"short-name", Fault::short_name},
            {"enter-directory", Fault::enter_directory}};
        Fault f;
        f.line = line_;
        // 'at' is the index of the optional occurrence word; it stays 0 when the second word names
        // no known kind.
        std::size_t at = 0;  // the word of the occurrence
        for (const auto& [word, kind] : file_kinds)
            if (w_[1] == word) {
                // A file fault needs a file word, so it takes 3 or 4 words. A call fault takes 2
                // or 3 and matches every file ("*").
                if (!count(3, 4, usage, why)) return false;
                f.kind = kind;
                f.file = w_[2];
                at = 3;
            }
        for (const auto& [word, kind] : call_kinds)
            if (w_[1] == word) {
                if (!count(2, 3, usage, why)) return false;
                f.kind = kind;
                f.file = "*";
                at = 2;
            }
        if (at == 0) return count(0, 0, usage, why);
        // The occurrence is read only when its word is present, otherwise f.occurrence keeps its
        // default. For example, "fail write out.nc 2" gives at = 3 and four words, so occurrence
        // is 2.
        if (w_.size() == at + 1 && !integer(at, 1, 1000000, f.occurrence, why)) return false;
        s_.faults.push_back(f);
        return true;
    }

    bool read_step(std::string& why) {
        const std::string& key = w_[0];
        Step st;
        st.line = line_;
        // A cancel needs exactly two words with "cancel" second. For choose-file the text "cancel"
        // is still stored; pick and input then skip their numbers.
        const bool cancel = w_.size() == 2 && w_[1] == "cancel";
        if (key == "choose-file") {
            if (!count(2, 2, "choose-file <path>|cancel", why)) return false;
            st.kind = Step::choose_file;
            st.cancel = cancel;
            st.text = w_[1];
        } else if (key == "pick") {
            st.kind = Step::pick;
            st.cancel = cancel;
            if (!cancel) {
                if (!count(4, 4, "pick x y z|cancel", why)) return false;
                for (int i = 0; i < 3; ++i)
                    if (!real(1 + i, st.values[i], why)) return false;
            }
        } else if (key == "menu") {
            if (!count(2, 2, "menu <choice>|done", why)) return false;
            st.kind = Step::menu;
            // "done" becomes contract::menu_done; any other choice must be a 16-bit number.
            if (w_[1] == "done") st.number = contract::menu_done;
            else if (!integer(1, -32768, 32767, st.number, why)) return false;
        } else if (key == "input") {
            if (!count(2, 2, "input <number>|cancel", why)) return false;
            st.kind = Step::input;
            st.cancel = cancel;
            if (!cancel && !real(1, st.values[0], why)) return false;
        } else if (key == "key") {
            if (!count(1, 1, "key", why)) return false;
            st.kind = Step::key;
        } else if (key == "move-file") {
            if (!count(3, 3, "move-file <path> <new path>", why)) return false;
            st.kind = Step::move_file;
            st.text = w_[1];
            st.to = w_[2];
        } else if (key == "dialog") {
            if (!count(2, 2, "dialog <name>", why)) return false;
            st.kind = Step::dialog;
            st.text = w_[1];
        } else if (key == "event") {
            const char* usage = "event <item> <code> [text <typed text> | real <number>]";
            // An event takes 3 or 5 words. The item must be from 0 to 65535, but the code may be
            // any 32-bit value.
            if (w_.size() != 3 && w_.size() != 5) return count(0, 0, usage, why);
            st.kind = Step::event;
            if (!integer(1, 0, 65535, st.number, why) ||
                !integer(2, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), st.code, why))
                return false;
            if (w_.size() == 5) {
                // Only a text item takes text and only a number item a number.
                const DialogItem* item = d_.item(st.number);
                if (w_[3] == "text" && (!item || item->kind != ItemKind::text)) {
                    why = "item " + w_[1] + " takes no text: " + items_of_kind(ItemKind::text);
                    return false;
                }
                if (w_[3] == "real" && (!item || item->kind != ItemKind::number)) {
                    why = "item " + w_[1] + " takes no number: " + items_of_kind(ItemKind::number);
                    return false;
                }
                if (w_[3] == "text") {
                    st.has_text = true;
                    st.text = w_[4];
                    // The typed text must fit into the dialog string together with its terminating
                    // zero.
                    if (st.text.size() >= contract::dialog_string_size) {
                        why = "a typed text holds at most 1023 characters";
                        return false;
                    }
                } else if (w_[3] == "real") {
                    st.has_real = true;
                    // finite is false here, so a typed value may be inf, -inf or nan.
                    if (!real(4, st.values[0], why, false)) return false;
                } else {
                    // The fourth word is neither "text" nor "real".
                    return count(0, 0, usage, why);
                }
            }
        } else {  // close
            // Any other key reaching this point is "close": confirm becomes 0, cancel becomes 2,
            // and anything else must be a 16-bit result.
            if (!count(2, 2, "close confirm|cancel|<result>", why)) return false;
            st.kind = Step::close;
            if (w_[1] == "confirm") st.number = 0;
            else if (w_[1] == "cancel") st.number = 2;
            else if (!integer(1, -32768, 32767, st.number, why)) return false;
        }
        s_.steps.push_back(st);
        return true;
    }

    Script& s_;
    const HostDefinitions& d_;
    std::vector<std::string> w_;
    int line_;
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

const char* step_name(Step::Kind kind) {
    switch (kind) {
        case Step::choose_file: return "choose-file";
        case Step::pick: return "pick";
        case Step::menu: return "menu";
        case Step::input: return "input";
        case Step::key: return "key";
        case Step::dialog: return "dialog";
        case Step::event: return "event";
        case Step::close: return "close";
        case Step::move_file: return "move-file";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

std::optional<Script> parse_script(std::string_view text, const std::string& name,
                                   const HostDefinitions& definitions, std::string& error) {
    Script script;
    script.name = name;
    int line_number = 0;
    // Lines end at '\n'. A last line without one is still read, and a final '\n' adds no empty
    // line.
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::vector<std::string> words;
        std::string why;
        bool ok = split_words(line, words, why);
        // Blank and comment-only lines are skipped, but they still count in the line numbers of
        // errors.
        if (ok && words.empty()) continue;
        if (ok) ok = LineReader(script, definitions, std::move(words), line_number).read(why);
        if (!ok) {
            error = name + ":" + std::to_string(line_number) + ": " + why;
            return std::nullopt;
        }
    }
    return script;
}

void expand_placeholders(Script& script, const std::string& work_directory) {
    auto expand = [&](std::string& t) {
        // {script} is replaced before {work}, so a script directory that contains "{work}" is
        // expanded a second time.
        replace_all(t, "{script}", script.directory);
        replace_all(t, "{work}", work_directory);
    };
    // Only the nci fields the script set are expanded.
    for (auto* o : {&script.nci_directory, &script.nci_name, &script.nci_extension})
        if (*o) expand(**o);
    for (Fault& f : script.faults) expand(f.file);
    for (std::string& w : script.watched) expand(w);
    for (Step& s : script.steps) {
        // Only these step texts are paths or typed texts; dialog names are left as written.
        if (s.kind == Step::choose_file || s.kind == Step::event || s.kind == Step::move_file) expand(s.text);
        if (s.kind == Step::move_file) expand(s.to);
    }
}

}  // namespace zorb::cam_host
