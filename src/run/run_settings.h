// The run settings: the one record of the whole run, read and written by every step.
#pragma once

#include <cstdint>
#include <string>

namespace run {

/// Fields start at 0, FALSE or empty text, except `shownote` and `firstpass`. Numbers the
/// program holds as single-precision reals are floats.
struct RunSettings {
  // ---- command line and system
  std::string cmdtail;         // the tail as worked on: upper case, "/98" cut, trimmed, unquoted
  std::string tracetext;       // version text, then the last step reached in debug mode
  bool debugmode = false;      // the tail ended in " D"
  bool windows9x = false;      // long-file-name system
  bool dircmdverbose = false;  // the DIRCMD preset holds "/V"
  std::string dirflat;         // listing switches without sub-directories
  std::string dirtree;         // listing switches with sub-directories
  bool cmdmode = false;
  bool monoswitch = false;
  bool whiteswitch = false;
  bool colorswitch = false;  // "/nn" given; cleared after the first screen start
  bool viewlog = false;      // F2 opens the viewer on the log instead of a shell
  std::string viewer;        // the viewer command
  int colorscheme = 0;       // the scheme the next application takes, 1-11
  bool firstpass = true;     // the screen start has not run yet
  bool shownote = true;      // print the note line under the reference header
  bool refalone = false;     // the reference table is shown on its own, then the run ends

  // ---- target, listing and cluster size
  std::string target;           // drive, colon, backslash, optional path and name
  std::string targetbrief;      // Command Mode: the target as the heading shows it
  bool quotetarget = false;     // the listing command puts the target in double quotes
  std::string savedtarget;      // the unquoted target while the quoted form is in use
  bool wildcard = false;        // the name is searched through all sub-directories
  bool waswildcard = false;     // the target counted as a wildcard on the command line
  bool doubleslash = false;     // "//" was given
  bool nosubdirsasked = false;  // leave sub-directories out
  bool singlefile = false;      // Command Mode: the first listing holds exactly one sized entry
  bool listnosubdirs = false;   // capture the listing without sub-directories
  float datecolumn = 0;         // listing check: column of the date's first "-", 0 for none
  float entrycount = 0;         // listing check: entry lines
  float sizedcount = 0;         // listing check: entry lines whose size reads above 0
  std::string clustertext;      // the cluster-size argument as typed
  float clusterarg = 0;         // its value
  bool sizegiven = false;       // a valid cluster size was given on the command line
  float clustersize = 0;        // bytes per cluster used by the evaluation
  float detectedsize = 0;       // Command Mode: the detected size, 0 for none
  float actualcluster = 0;      // the size detected on the target's drive, 0 for none
  int resultrow = 0;            // Command Mode: row of the "Processing... " line
  float listinglength = 0;      // bytes in the listing, read by the size test
  std::uint64_t foldersleftout = 0;  // folders the captured listing could not read
  float bytesread = 0;               // progress: bytes of the listing consumed so far
  float barlength = 0;               // progress: filled cells of the bar

  // ---- Menu Mode selection
  std::string targetshown;     // the target as row 15 and the log show it
  bool definedir = false;      // the target was typed, not picked
  int targetlength = 0;        // length of the normalised typed path
  bool allsubdirs = false;     // "w/subs" mode
  bool nosubdirs = false;      // "w/o subs" mode
  float proposedcluster = 0;   // the size the cluster list starts on
  int driveposition = 0;       // drive list position: 66 "Define Directory", 67 C: ...
  int lastdrive = 0;           // letter code of the last drive offered
  bool lastdriveread = false;  // the drive-count probe has run
  int clusterindex = 0;        // cluster list position, 1-5

  // ---- colours
  int textcolor = 0;
  int hilitecolor = 0;
  int backcolor = 0;

  // ---- flow control, set by the traps and the results screen, read at `restart`
  bool redraw = false;         // back to the results after a shell, the viewer or a colour change
  bool reevaluate = false;     // with `redraw`: evaluate again rather than only show
  bool redomenu = false;       // back to the target choice without starting the log again
  bool redonote = false;       // show the redo note at the next target choice
  bool reselect = false;       // the menus are entered again
  bool changecluster = false;  // another cluster size for the same listing
  bool logready = false;       // the log's heading was written in this run
};

}  // namespace run
