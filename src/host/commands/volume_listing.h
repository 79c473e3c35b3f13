// What the DIR of a FAT volume and of an exFAT volume share: the text held for the output, the
// folders left out, the end of a listing that cannot start, and the walk depth first without
// recursion.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/commands/dir_layout.h"
#include "host/commands/dos_commands.h"
#include "host/walk_entries.h"

namespace host {

class VolumeListing {
 protected:
  VolumeListing(CommandContext& context, WalkReceiver* receiver)
      : context_(context), receiver_(receiver) {}

  void Flush() { HandOn(out_, context_.output); }
  std::string UnreadableMessage() const {
    return std::string("Sector not found reading drive ") + drive_;
  }

  /// A folder that could not be read whole: said where its block is or would be (to the
  /// receiver as an I/O error), and counted as a folder left out, as a host folder that
  /// cannot be read is.
  void LeftOut(std::string_view below) {
    Flush();
    if (receiver_ != nullptr) {
      receiver_->Unreadable(below, EIO);
    } else {
      context_.output.Message(UnreadableMessage());
    }
    if (context_.folders_left_out != nullptr) ++*context_.folders_left_out;
  }

  /// The listing ends with DIR's message; the walk's entries with the start folder unreadable.
  void Fail(std::string_view message, int error) {
    if (receiver_ == nullptr) return HandOnThenSay(out_, context_.output, message);
    receiver_->Unreadable("", error);
    if (context_.folders_left_out != nullptr) ++*context_.folders_left_out;
  }

  /// Walks the folders `below` the start and theirs, depth first, each folder's block before
  /// those of the folders in it: `list(folder, below)` lists one and collects the folders in
  /// it (false when it cannot be read: it is then left out); `admit(folder)` is false for a
  /// folder not to walk (one met before).
  template <class Folder, class List, class Admit>
  void WalkBelow(std::vector<Folder> below, List list, Admit admit) {
    std::vector<Folder> stack;
    for (;;) {
      if (stopped_) return;
      for (auto it = below.rbegin(); it != below.rend(); ++it) {
        if (admit(*it)) stack.push_back(std::move(*it));
      }
      below.clear();
      if (stack.empty()) return;
      const Folder folder = std::move(stack.back());
      stack.pop_back();
      if (!list(folder, below)) LeftOut(folder.below);
    }
  }

  CommandContext& context_;
  WalkReceiver* const receiver_;
  char drive_ = 'C';
  std::string out_;       // the listing's text not yet handed on
  bool stopped_ = false;  // a signal arrived
};

}  // namespace host
