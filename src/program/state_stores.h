// The application state's stores as a whole: the problems that the stores-recovered poller and stores_status
// retry and tell, and what is saved of them on the program's way out.
#pragma once

#include <vector>

#include "base/json.h"
#include "program/app_state.h"
#include "stores/store_recovery.h"

namespace glimbra {

// The stores whose read problems the stores-recovered poller and stores_status retry, in their fixed order, then
// the carries of records that wait for the stores. The state must outlive the result.
std::vector<GuardedStore> guarded_stores(AppState& state);

// What stores_status answers: the texts of the guarded stores, then whether settings.json or the move journal
// had to be set aside in this run, and whether the journal could not be finished at its start (with the failure that
// kept it, unless a store says so).
Json stores_status(AppState& state);

// What the program saves on its way out (window closed, SIGTERM, SIGINT, restart for an update): the records'
// places brought in step with the libraries and unsaved metadata, then the statistics queue.
void save_before_exit(AppState& state);

}  // namespace glimbra
