#pragma once

// The MapView class: what scripts reach of a map widget's view.
void registerMapViewBindings();
