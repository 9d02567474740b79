#pragma once

#include <wx/app.h>

class ConvertitoreQuarbo : public wxApp
{
public:
    bool OnInit() override;
};

wxDECLARE_APP(ConvertitoreQuarbo);
