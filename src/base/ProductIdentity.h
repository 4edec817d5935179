// SPDX-License-Identifier: MIT
// The names under which the agent appears: in window captions, in its directories and settings
// files, and to the desktop. Stored files and settings depend on them; they never change.
#pragma once

// The product as users see it ("%s" in most texts stands for it); never translated.
inline constexpr char kProductName[] = "Corvane";
inline constexpr char kVendorName[] = "Halvorn";
// The product's former name: its directories and settings are still read and moved.
inline constexpr char kFormerProductName[] = "Tarnel";
inline constexpr char kFormerVendorName[] = "Quendal";
// The identity the agent passes to its children (the browser and the engines).
inline constexpr char kAppModelId[] = "halvorn.corvane";
// The message catalogue of the agent's texts.
inline constexpr char kCatalogName[] = "corvane";
