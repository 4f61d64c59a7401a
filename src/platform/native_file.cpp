#include "platform/native_file.h"

NativeFile::~NativeFile() { close(); }

void NativeFile::close() {
    std::string ignored;
    close(ignored);
    identity_ = {};
    size_.reset();
    staged_ = replaces_existing_ = unnamed_ = false;
    staged_name_.clear();
    target_path_.clear();
}
