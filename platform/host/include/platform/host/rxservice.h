#pragma once
// Services: named entries of the host's service dictionary through which one plug-in offers
// functions to others without either linking the other. A plug-in registers its service while it
// handles kInitAppMsg; a client asks whether the service is there, loads the module that offers it
// when it is not (acedArxLoad), and looks up the module's exported functions by symbol name.
// A module's services leave the dictionary when the module is unloaded.
#include "platform/host/rxobject.h"

/// One registered service. It remembers the module that registered it (null: the host program).
class AcRxService : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcRxService);
    explicit AcRxService(void* module = nullptr) : module_(module) {}
    /// The plug-in module that registered the service, as the host names loaded modules.
    void* host_module() const { return module_; }

private:
    void* module_;
};

/// The service dictionary: service names to AcRxService objects (owned by the dictionary).
AcRxDictionary* acrxServiceDictionary_get();
#define acrxServiceDictionary (acrxServiceDictionary_get())

/// Registers `serviceName` for the module being initialised (or the host program outside any
/// plug-in's entry point). An existing service of that name is returned unchanged.
AcRxService* acrxRegisterService(const ACHAR* serviceName);
/// True when a service of that name is registered.
bool acrxServiceIsRegistered(const ACHAR* serviceName);
/// Removes a service; true when there was one.
bool host_unregister_service(const ACHAR* serviceName);
/// The address of the exported symbol `symbol` of the module that registered `serviceName`
/// (for a service of the host program: of the program itself); null when there is no such service
/// or no such symbol.
void* acrxGetServiceSymbolAddr(const ACHAR* serviceName, const ACHAR* symbol);

/// Loads a plug-in as APPLOAD does and answers RTNORM when it is loaded afterwards, RTERROR
/// otherwise (the reason is printed on the command line). Names of the original host's own modules
/// ("acRender.arx") load the stand-in that plays their part here ("render_module"); any other name
/// ending in ".arx" loads the plug-in of that name without the extension.
int acedArxLoad(const ACHAR* app);
