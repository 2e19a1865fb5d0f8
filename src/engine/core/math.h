#pragma once
// Small value types shared by the engine and the app.
#include <cmath>

namespace engine
{
struct Vec2
{
    float x = 0.0f, y = 0.0f;
    constexpr Vec2 operator+ (Vec2 o) const noexcept { return { x + o.x, y + o.y }; }
    constexpr Vec2 operator- (Vec2 o) const noexcept { return { x - o.x, y - o.y }; }
    constexpr Vec2 operator* (float s) const noexcept { return { x * s, y * s }; }
    constexpr bool operator== (const Vec2&) const noexcept = default;
    float length() const noexcept { return std::sqrt (x * x + y * y); }
};

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    constexpr Vec3 operator+ (Vec3 o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    constexpr Vec3 operator- (Vec3 o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
    constexpr Vec3 operator* (float s) const noexcept { return { x * s, y * s, z * s }; }
    constexpr bool operator== (const Vec3&) const noexcept = default;
    float length() const noexcept { return std::sqrt (x * x + y * y + z * z); }
};

// An axis-aligned rectangle in screen pixels, y growing downwards.
struct Rect
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    constexpr bool contains (Vec2 p) const noexcept { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    constexpr Vec2 centre() const noexcept { return { x + w * 0.5f, y + h * 0.5f }; }
    constexpr bool operator== (const Rect&) const noexcept = default;
};

// A colour with components 0..1.
struct Colour
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr bool operator== (const Colour&) const noexcept = default;
    // "#RRGGBB" or "#RRGGBBAA"; an unreadable text gives white.
    static Colour fromHex (const char* hex) noexcept;
};
} // namespace engine
