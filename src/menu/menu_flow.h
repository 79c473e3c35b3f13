// The steps of Menu Mode: screen start, title, target choice, cluster choice, size test
// and progress frame.
#pragma once

#include "run/run.h"

namespace menu {

using run::Point;
using run::Run;

Point Restart(Run& run);             // `restart`: colours, then as RestartAfterColors
Point RestartAfterColors(Run& run);  // `restartcolors`: usage check, header, redo/redraw/log start
Point MenuStart(Run& run);           // `menustart`
Point SelectDrive(Run& run);         // `selectdrive`
Point SelectCluster(Run& run);       // `selectcluster`
Point SizeCheck(Run& run);           // `sizecheck`
Point Progress(Run& run);            // `progress`

}  // namespace menu
