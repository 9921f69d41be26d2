// What a file operation of the door gives back: success, or the door's
// error code with what failed and, when the system refused a permission,
// that denial. The one value carries all three from the file system up to
// the error handlers (session/errors.h), so nothing is kept beside it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/error_codes.h"

namespace quentar {

// A call refused for its permissions (EACCES, EPERM) or by a read-only file
// system (EROFS): no wait mends it, unlike a lock another node holds.
struct Denial {
  enum class Kind { kNone, kPermission, kReadOnly };
  Kind kind = Kind::kNone;
  std::string path;      // what needs the access: the file, or when there is
                         // none yet the directory that was to hold it
  bool reading = false;  // read access was refused (else write access)
};

// Success costs nothing: no allocation, a code of 0. A failure keeps its
// message and denial in one shared, unchanging block, so copies are cheap.
class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A failure with `code` (never 0); `message` says what failed: the
  // operation, the absolute path and the system's reason ("reading
  // /srv/bbs/quentar.cfg: No such file or directory"), or is empty when
  // nothing described it; `denial` tells a refused permission from a lock.
  static Status Failure(ErrorCode code, std::string message = "",
                        Denial denial = {}) {
    Status status;
    status.code_ = code;
    if (!message.empty() || denial.kind != Denial::Kind::kNone) {
      status.detail_ = std::make_shared<const Detail>(
          Detail{std::move(message), std::move(denial)});
    }
    return status;
  }

  bool ok() const { return code_ == 0; }
  ErrorCode code() const { return code_; }
  // Empty for success, and for a failure that nothing described.
  const std::string& message() const {
    static const std::string kNoMessage;
    return detail_ ? detail_->message : kNoMessage;
  }
  // kNone unless a permission or a read-only file system refused the call.
  const Denial& denial() const {
    static const Denial kNoDenial;
    return detail_ ? detail_->denial : kNoDenial;
  }
  // Drops the result on purpose: where a failure changes nothing the door
  // does next. Every call of it says why beside it.
  void IgnoreError() const {}

 private:
  struct Detail {
    std::string message;
    Denial denial;
  };
  ErrorCode code_ = 0;
  std::shared_ptr<const Detail> detail_;
};

}  // namespace quentar
