/*
 * Keeps one module handle per thread; each scope object swaps its own in and puts the former back,
 * so scopes must end in reverse order of their start.
 */
#include "framework/Framework.h"

namespace {

thread_local HINSTANCE t_scope = nullptr;

}  // namespace

CResourceScope::CResourceScope(HINSTANCE module) : m_previous(t_scope)
{
    t_scope = module;
}

CResourceScope::~CResourceScope()
{
    t_scope = m_previous;
}

HINSTANCE AfxGetResourceScope()
{
    return t_scope;
}
