// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/StartupEvents.h"

namespace qv {

TEventParamManager::TEventParamManager(platform::IStartupEvents& Events, TParamsEvent Callback)
{
    // The handler owns the callback and captures nothing of this object, so it does not depend on
    // the manager's address. With an empty callback a request is dropped and its reply left
    // unused.
    m_listening = Events.listen([callback = std::move(Callback)](const QString& params, platform::StartupReply reply) {
        if (callback)
            callback(params, std::move(reply));
    });
}

bool OpenURLWithApp(platform::ISiblingLink& Link, const QString& BundleId, const QString& URL)
{
    QString request = URL;
    request.replace(u' ', QLatin1String("%20"));
    return Link.openUrlWithApp(BundleId, request);
}

} // namespace qv
