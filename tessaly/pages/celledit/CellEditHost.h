// What an in-place cell editor asks of the list it edits: a list that keeps
// state about its open editor implements this beside its window class. An
// editor over a list that does not simply finds no host.
#pragma once

class CWnd;

class ICellEditHost {
public:
    // Enter, Escape or Delete reached the editor: the list's mark that the
    // editor was opened by its timer is cleared.
    virtual void OnCellEditKey() = 0;
    // The editor's window is gone and the object deletes itself; the list
    // forgets any pointer it kept to it.
    virtual void OnCellEditorGone(CWnd* editor) = 0;

protected:
    ~ICellEditHost() = default;
};

// The list's host side, when the list has one.
ICellEditHost* CellEditHostOf(CWnd* list);
