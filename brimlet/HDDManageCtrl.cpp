#include "framework/Framework.h"

#include "brimlet/HDDManageCtrl.h"

namespace brimlet {

// Written out: the record's macro cannot name a base class of another
// namespace that has the same name.
const CRuntimeClass CHDDManageCtrl::classCHDDManageCtrl = {
    "CHDDManageCtrl", static_cast<int>(sizeof(CHDDManageCtrl)), 0xFFFF, nullptr,
    &::CHDDManageCtrl::classCHDDManageCtrl};
const CRuntimeClass* CHDDManageCtrl::GetRuntimeClass() const
{
    return &classCHDDManageCtrl;
}

CHDDManageCtrl::CHDDManageCtrl(const tagJobSource& source, std::shared_ptr<tagJobLink> link)
    : ::CHDDManageCtrl(source, std::move(link), kCheck)
{
}

CDialog* CHDDManageCtrl::MakeDialog()
{
    auto* dialog = new CAuthenticityDlg(m_source, this);
    if (!dialog->Create()) {
        delete dialog;  // no window was made, so nothing deleted it
        return nullptr;
    }
    return dialog;
}

}  // namespace brimlet
