/*
 * Gives the circle constants that the key filter's tangent and MG2's sine use.
 */
#pragma once

namespace zt
{

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

} // namespace zt
