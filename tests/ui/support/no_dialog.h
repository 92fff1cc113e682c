#pragma once
// Runs code that must not show any modal dialog: one that appears anyway is a test failure and
// is answered with Cancel at once instead of waiting for a click.
#include "expect_modal.h"

#define EXPECT_NO_DIALOG(code)                                                                                         \
    {                                                                                                                  \
        GTestModalHook noDialogHook(__FILE__, __LINE__, __WXFUNCTION__);                                               \
        code;                                                                                                          \
        noDialogHook.CheckUnmetExpectations();                                                                         \
    }
