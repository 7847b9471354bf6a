// A file held open by another program the way a running Qiro holds the files
// of its job: on Windows with no sharing, so that every other open, move or
// delete of it meets a sharing violation; on POSIX, which has no sharing
// modes, merely open.
#pragma once

namespace zorb_test {

class held_file {
public:
    explicit held_file(const char* native_path);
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
