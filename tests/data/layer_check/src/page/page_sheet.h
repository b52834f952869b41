#pragma once
// A header only its own folder includes.
