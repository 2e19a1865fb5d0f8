#pragma once
// What the "Demos" tab asks of the demo list on its grid: to build its rows. The demo list
// (tracks) implements it, so that the recordings code does not depend on it.
namespace recording
{
class DemoList
{
public:
    virtual ~DemoList() = default;
    virtual void Lets() = 0;
};
} // namespace recording
