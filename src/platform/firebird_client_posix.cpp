/*
 * Asks the linked client for its master interface; nothing is searched for here.
 */
#include "platform/firebird_client.h"

namespace vigilato {

Firebird::IMaster* FirebirdMasterInterface() { return Firebird::fb_get_master_interface(); }

}  // namespace vigilato
