// CColumnOptions: the choices offered for the cells of one column, edited
// with a drop-down list; a count of 0 or less means the column has none and
// its cells are edited with an edit box.
#pragma once

#include "framework/Framework.h"

class CColumnOptions : public CObject {
    DECLARE_DYNAMIC(CColumnOptions)
public:
    CColumnOptions() = default;
    ~CColumnOptions() override = default;

    int count = 0;
    CStringArray choices;
};
