// The program's one application object; the framework's WinMain runs it.
#include "framework/Framework.h"

#include "quillon/LiveApp.h"

CLiveApp theApp;
