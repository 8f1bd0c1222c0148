// A save of several menu files as one step for every reader.
//
// The new files are written whole under scratch names first. Then a commit
// record that lists what each menu file becomes (the scratch file put in its
// place, or the file removed) is written and renamed into place: from that
// rename on the save has happened. Only then are the old files replaced;
// a save cut in the middle of that is completed by the next reader of the
// menu files, and one cut before the rename leaves the old files untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::shell {

// The record, under its name while it is written and once it is whole.
inline constexpr char kCommitDraftFile[] = "HMENUE.$$K";
inline constexpr char kCommitRecordFile[] = "HMENUE.$$C";

// The scratch name a menu file's new contents are written under.
std::string scratchNameOf(const std::string& menuFile);

// What one menu file becomes: its scratch file, or nothing.
struct MenuCommitStep {
  bool replaces;
  std::string file;
};

class MenuCommit {
 public:
  // `menuFile` (HMENUE.INI or UNTER0.INI .. UNTER6.INI) becomes what is
  // written under scratchNameOf(menuFile) before commit().
  void replace(const std::string& menuFile);
  // `menuFile` goes.
  void remove(const std::string& menuFile);

  // Writes the record and carries it out. 0 once the record is in place (the
  // next reader completes what a failure left undone); before that, the
  // code of the step that failed, with every scratch file removed and the
  // menu files untouched.
  uint16_t commit();
  // A save given up before commit(): its scratch files go.
  void abandon() const;
  // After commit() failed: the file whose step failed.
  const std::string& failedFile() const { return failedFile_; }

 private:
  std::vector<MenuCommitStep> steps_;
  std::string failedFile_;
};

// Completes a save whose record is in place. Every reader and writer of the
// menu files calls it first.
void settleMenuFiles();
// What a save cut before its record left (scratch files, a record not
// finished, old copies parked by earlier versions beside the file they
// copied) is removed. Once at the start of a run.
void clearMenuLeftovers();

}  // namespace tarvo::shell
