#include "usersession.h"

namespace ActiveSession {

namespace {
const UserSession *current = nullptr;
} // namespace

void set(const UserSession *session)
{
    current = session;
}

const UserSession *get()
{
    return current;
}

bool mayExport()
{
    return current && current->LoggedIn && current->permissions.exportData;
}

} // namespace ActiveSession
