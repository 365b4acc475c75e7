#include <cstdio>
#include <string>

#include "core/notification_texts.h"
#include "core/one_line.h"
#include "core/version.h"
#include "platform/clock.h"
#include "registry/hive.h"
#include "registry/service_lock.h"
#include "store/service_store.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/notification_window.h"
#include "ui/program.h"

namespace ledgerix {

void StartService(ServiceState& state) {
    // Settings and the daily counter from the store (what a busy hive keeps back is read
    // at later polls), the balance state from zero.
    state.balance = {};
    state.logStampSeen.reset();
    LoadServiceStore(state, LocalNow(*state.services.clock));
}

namespace {

// One service per hive: a second one says so and ends before its splash; the first one
// goes on untouched. A lock that cannot be taken ends the service too: never unguarded.
void ClaimTheHive(Application& application, const std::string& hive) {
    pid_t holder = 0;
    std::string reason;
    switch (registry::ServiceLock::Take(hive, &holder, &reason)) {
        case registry::ServiceLock::Outcome::Held:
            return;
        case registry::ServiceLock::Outcome::HeldByOther: {
            const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
            std::fprintf(stderr, "ledgerix: the service already runs for this hive%s\n",
                         who.c_str());
            break;
        }
        case registry::ServiceLock::Outcome::Unavailable:
            std::fprintf(stderr, "ledgerix: cannot take the service's lock for the hive %s: %s\n",
                         OneLine(hive).c_str(), OneLine(reason).c_str());
            break;
    }
    application.EndProcess(1);
}

}  // namespace

void RunServiceMode(Application& application, Separators separators, bool display) {
    // The hive, found once for the rest of the process's life.
    const std::string hive = registry::HivePath();
    ClaimTheHive(application, hive);
    // All that the service remembers, for the rest of the process's life.
    ServiceState state;
    state.hivePath = hive;
    state.separators = separators;
    state.services = application.services();
    // Beside the hive, which no other service uses: a cut of the log that a crash broke off
    // is finished from there by the next start.
    state.logCutRecordPath = hive + "-logcut";
    StartService(state);
    RunNotificationCycle(application, state, display);
}

}  // namespace ledgerix
