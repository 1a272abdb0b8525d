#pragma once
// The service's interface as it travels on the bus: the 18 methods with their argument signatures
// and names, and one entry that runs a method from its bus arguments (UTF-8 strings and 16-bit
// integers) and gives its bus results. The bus program registers the table and hands each call to
// dispatch(); the fuzz target calls dispatch() the same way.
#include "platform/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tabhost {

class Service;

/// A bus value of the interface: 's' (UTF-8 text) or 'n' (int16).
using BusValue = std::variant<std::string, std::int16_t>;

struct MethodInfo {
    const char* name;
    const char* in_signature;   // e.g. "sssnn"
    const char* out_signature;  // e.g. "ns"
    std::vector<std::string> in_names;
    std::vector<std::string> out_names;
};

/// The methods in interface order.
const std::vector<MethodInfo>& methods();

/// Runs `method` of `service` for `client` with `in`, which must match the method's in-signature.
/// The out values match its out-signature; strings are valid UTF-8 without the characters a bus
/// string may not hold (any left after the result texts' escapes become U+FFFD). Fails, naming the
/// method, for an unknown method or arguments of the wrong kind or number, and without running it
/// for a client the service has abandoned; a failure of the library inside the call is also a
/// failure here, never an escaping exception.
[[nodiscard]] platform::Result<std::vector<BusValue>> dispatch(Service& service, const std::string& client,
                                                               std::string_view method, const std::vector<BusValue>& in);

/// `text` as UTF-8 that a bus string may hold: NUL, surrogates, code points above U+10FFFF and the
/// noncharacters become U+FFFD.
std::string bus_string(std::wstring_view text);

}  // namespace tabhost
