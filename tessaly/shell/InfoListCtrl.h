// CInfoListCtrl: the configuration view's two-column list of the selected
// recorder's identity (model, versions, serial, address, MAC and a fixed
// description), under the program's flat header. The Information page has
// a list class of the same name of its own; the two live in namespaces of
// their own: this one, the view's, is shell::CInfoListCtrl, the page's is
// to be pages::CInfoListCtrl.
#pragma once

#include "framework/Framework.h"

#include "platform/header/XHeaderCtrl.h"
#include "tessaly/shell/DvrSelectInfo.h"

namespace shell {

class CInfoListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CInfoListCtrl)
public:
    static constexpr int kRowCount = 7;
    static constexpr int kCaptionWidth = 150;
    static constexpr int kContentWidth = 400;
    static constexpr char kDescription[] = "Velko TELVA Digital Video Recorder";

    CInfoListCtrl();
    ~CInfoListCtrl() override;

    // The two columns and the seven rows, once after the window is made.
    void InitColumns();
    void ShowDevice(const DVR_SELECT_INFO* record);
    void Clear();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

    CXHeaderCtrl m_header;
    CImageList m_images;
};

}  // namespace shell
