// A file held open by another program: the way a running Qiro holds the
// files of its job, on Windows with no sharing, so that every other open,
// move or delete of it meets a sharing violation; or the way an editor or a
// virus scanner holds it, sharing everything, so that opens pass and a move
// onto it is refused as "access denied". On POSIX, which has no sharing
// modes, merely open.
#pragma once

namespace zorb_test {

class held_file {
public:
    // How the holder shares the file with others (Windows).
    enum class sharing {
        none,  // a running Qiro: every other open, move or delete is refused
        all,   // an editor, a backup tool or a virus scanner: read, write and delete shared
    };
    explicit held_file(const char* native_path, sharing shared = sharing::none);
    ~held_file();
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;

    bool held() const { return held_; }
    void release();

private:
    bool held_ = false;
    void* handle_ = nullptr;  // the Windows handle
    int descriptor_ = -1;     // the POSIX descriptor
};

}  // namespace zorb_test
