#pragma once

#include <wx/evtloop.h>

#include "common/WorkerJob.h"

// How a dialog waits for a short worker request, such as reading a picked
// image's size: the windows may repaint but take no input meanwhile.
inline WorkerOptions DialogWorkerOptions()
{
    WorkerOptions options;
    options.whileWaiting = [] {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    };
    return options;
}
