// CConnectivityPanel: what the Connectivity page's panels share beyond a
// settings panel: controls placed in pixels, change notices of the panel's
// own filling kept from the page, and message boxes and value checks with
// the view's status check paused.
#pragma once

#include "tessaly/pages/SettingsPanel.h"

#include "resources/tessaly/NetworkPagesRes.h"
#include "resources/tessaly/TessalyRes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CTabbedSettingsPage;

class CConnectivityPanel : public CSettingsPanel {
public:
    explicit CConnectivityPanel(UINT templateId);
    ~CConnectivityPanel() override;

    // A zero-padded text field as a string: up to its first zero, at most
    // the field's size.
    static std::string FieldText(const char* field, size_t size);

protected:
    struct tagPlace {
        UINT id;
        int x, y, width, height;
    };
    void Place(const tagPlace* places, size_t count);

    // The operator changed a control: the page hears of it, unless the
    // panel is filling its controls itself.
    void Changed();
    bool IsFilling() const { return m_nFilling > 0; }
    class CFill {
    public:
        explicit CFill(CConnectivityPanel* panel) : m_panel(panel) { ++m_panel->m_nFilling; }
        ~CFill() { --m_panel->m_nFilling; }
        CFill(const CFill&) = delete;
        CFill& operator=(const CFill&) = delete;

    private:
        CConnectivityPanel* m_panel;
    };

    // A message box of the panel (OK button); the view's status check
    // waits while it is up.
    void Message(UINT textId);
    void Message(LPCSTR text);
    // The members from the controls with the framework's checks (their
    // messages shown with the status check paused); false when one failed.
    bool TakeValues();
    // The controls from the members, as the panel's own filling.
    void PutValues();

    CTabbedSettingsPage* Page() const;

    // Selects an item of a list, or nothing when the index is not one of
    // its items.
    static void Select(CComboBox& list, int index);

private:
    int m_nFilling = 0;
};
