// The part of NativeFile that both systems share: closing and forgetting
// a file, and what a failed step of putting it in place leaves.

#include "platform/native_file.h"

NativeFile::~NativeFile() { close(); }

Placing NativeFile::failed_to_place(Placing::Outcome outcome, std::string reason) {
    std::string ignored;
    close(ignored);
    return {outcome, std::move(reason)};
}

std::string NativeFile::staged_path() const {
    // On POSIX the staged name is one in the target's folder; on Windows it is whole.
    if (base_.empty() || target_path_.size() < base_.size()) return staged_name_;
    return target_path_.substr(0, target_path_.size() - base_.size()) + staged_name_;
}

void NativeFile::close() {
    std::string ignored;
    close(ignored);
    identity_ = {};
    size_.reset();
    staged_ = replaces_existing_ = in_place_ = unnamed_ = false;
    staged_name_.clear();
    target_path_.clear();
    folder_.reset();
    replaced_.reset();
    replaced_identity_ = {};
    base_.clear();
}
