#pragma once

#include "widgets/cursorgrid.h"

// The columns every contact grid shows, from "主联系人" to "生日".
QList<GridColumn> contactColumns();
