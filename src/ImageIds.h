// The resource ids of the editor's images. The resource script includes this file and the Linux
// embed step reads its defines, so it holds nothing else.
#pragma once

#define IDB_PANEL 128
#define IDB_KNOB 129
#define IDB_SWITCH 130
#define IDB_BUTTON 131
