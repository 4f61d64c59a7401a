/*
 * Ends a file's use the same way on both platforms, dropping close errors.
 */
#include "platform/native_file.h"

NativeFile::~NativeFile() { close(); }

bool NativeFile::failed_to_place(std::string reason, std::string& error) {
    error = std::move(reason);
    std::string ignored;
    // Not close(), which would forget the name and identity remove_staged() needs.
    close(ignored);
    return false;
}

void NativeFile::close() {
    std::string ignored;
    close(ignored);
    identity_ = {};
    size_.reset();
    staged_ = replaces_existing_ = unnamed_ = false;
    staged_name_.clear();
    target_path_.clear();
}
