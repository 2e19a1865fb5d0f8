#pragma once
// A failed call into a native plug-in (missing class or method, or an exception thrown in Java),
// as the service layer logs it: "JavaCallError: <method>: <what Java said>".
#include <stdexcept>
#include <string>

namespace services
{
class JavaCallError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
} // namespace services
