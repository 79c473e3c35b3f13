// The steps of Menu Mode.
#include "menu/menu_flow.h"

namespace menu {

Point Restart(Run&) { return Point::end; }
Point RestartAfterColors(Run&) { return Point::end; }
Point MenuStart(Run&) { return Point::end; }
Point SelectDrive(Run&) { return Point::end; }
Point SelectCluster(Run&) { return Point::end; }
Point SizeCheck(Run&) { return Point::end; }
Point Progress(Run&) { return Point::end; }
Point ShowResults(Run&) { return Point::end; }

}  // namespace menu
