#pragma once

#include <functional>

// Handles events until the condition holds or the limit passes; returns the condition.
// The limit only keeps a broken test from hanging; it is never what a test asserts.
bool waitUntil(const std::function<bool()>& condition, int limitMs = 10000);

// Handles events for a while; for checking that something does NOT happen.
void pumpFor(int ms);

// Delivers what is still posted, deferred deletes included, so nothing a test left behind
// runs during the next one.
void drainPostedEvents();
