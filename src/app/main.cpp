// The desktop program: the toolkit creates the application object and runs its event loop.
#include "app/plotterapp.h"

wxIMPLEMENT_APP(CPlotterApp);
