// The application framework's umbrella header. Every source file that is
// not portable includes it first. Keep it a plain list of includes, one
// topic per block.
#pragma once

#include "framework/Win32.h"

// Data: strings, collections, files, time, exceptions, run-time classes.
#include "framework/data/Resources.h"
#include "framework/data/ResourceScope.h"
#include "framework/data/String.h"
#include "framework/data/RuntimeClass.h"
#include "framework/data/Object.h"
#include "framework/data/Exception.h"
#include "framework/data/FileException.h"
#include "framework/data/ResourceException.h"
#include "framework/data/FaultGuard.h"
#include "framework/data/Position.h"
#include "framework/data/List.h"
#include "framework/data/Lists.h"
#include "framework/data/Array.h"
#include "framework/data/Arrays.h"
#include "framework/data/Map.h"
#include "framework/data/Maps.h"
#include "framework/data/File.h"
#include "framework/data/StdioFile.h"
#include "framework/data/Archive.h"
#include "framework/data/TimeSpan.h"
#include "framework/data/Time.h"
#include "framework/data/OleDateTime.h"

// Threads: synchronisation objects.
#include "framework/threads/SyncObject.h"
#include "framework/threads/CriticalSection.h"
#include "framework/threads/Mutex.h"
#include "framework/threads/Event.h"
#include "framework/threads/Semaphore.h"
#include "framework/threads/SingleLock.h"

// Drawing: geometry, GDI objects and device contexts.
#include "framework/gdi/Size.h"
#include "framework/gdi/Point.h"
#include "framework/gdi/Rect.h"
#include "framework/gdi/GdiObject.h"
#include "framework/gdi/Pen.h"
#include "framework/gdi/Brush.h"
#include "framework/gdi/Font.h"
#include "framework/gdi/Bitmap.h"
#include "framework/gdi/Rgn.h"
#include "framework/gdi/Palette.h"
#include "framework/gdi/DC.h"
#include "framework/gdi/PaintDC.h"
#include "framework/gdi/ClientDC.h"
#include "framework/gdi/WindowDC.h"

// Windows: message maps, windows, threads and the application.
#include "framework/window/StandardIds.h"
#include "framework/window/TempObjects.h"
#include "framework/window/MessageMap.h"
#include "framework/window/CmdTarget.h"
#include "framework/window/CmdRoute.h"
#include "framework/window/Wnd.h"
#include "framework/window/WinThread.h"
#include "framework/window/WinApp.h"
#include "framework/window/WaitCursor.h"

// Frames, documents and views.
#include "framework/docview/CreateContext.h"
#include "framework/docview/FrameWnd.h"
#include "framework/docview/Document.h"
#include "framework/docview/View.h"
#include "framework/docview/DocTemplate.h"
#include "framework/docview/SingleDocTemplate.h"
#include "framework/docview/CommandLineInfo.h"
#include "framework/docview/SplitterWnd.h"

// Controls and menus.
#include "framework/controls/Menu.h"
#include "framework/controls/ScrollBar.h"
#include "framework/controls/ImageList.h"
#include "framework/controls/Button.h"
#include "framework/controls/BitmapButton.h"
#include "framework/controls/Edit.h"
#include "framework/controls/Static.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/ComboBox.h"
#include "framework/controls/HeaderCtrl.h"
#include "framework/controls/ListCtrl.h"
#include "framework/controls/TreeCtrl.h"
#include "framework/controls/TabCtrl.h"
#include "framework/controls/SliderCtrl.h"
#include "framework/controls/SpinButtonCtrl.h"
#include "framework/controls/ProgressCtrl.h"
#include "framework/controls/IPAddressCtrl.h"
#include "framework/controls/DateTimeCtrl.h"
#include "framework/controls/MonthCalCtrl.h"
#include "framework/controls/ToolTipCtrl.h"

// Dialogs: templates, data exchange and the common dialogs.
#include "framework/dialog/UserException.h"
#include "framework/dialog/Dialog.h"
#include "framework/dialog/DataExchange.h"
#include "framework/dialog/PropertyPage.h"
#include "framework/dialog/PropertySheet.h"
#include "framework/dialog/FileDialog.h"
#include "framework/dialog/PrintDialog.h"
#include "framework/docview/PrintInfo.h"

// OLE: the clipboard and drag and drop.
#include "framework/ole/OleInit.h"
#include "framework/ole/OleDataSource.h"
#include "framework/ole/OleDataObject.h"
#include "framework/ole/OleDropSource.h"
#include "framework/ole/OleDropTarget.h"

// Net: sockets with notifications through the thread's message loop.
#include "framework/net/AsyncSocket.h"
#include "framework/net/Socket.h"
#include "framework/net/BroadcastSocket.h"
