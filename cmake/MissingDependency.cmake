# missing_dependency(<what> <debian-package> <left-out>)
#
# Called when <what> cannot be found. A native build stops here and names
# the dependency script, so that a machine without it never passes with
# fewer tests. A cross build (where Debian's packages are the host's, not the
# target's) leaves out <left-out> with a one-line status message instead,
# unless RANGE_ESTIMATE_REQUIRE_DEPENDENCIES is on, as in the cross presets
# that provide everything for their targets.
function(missing_dependency what package left_out)
  if(CMAKE_CROSSCOMPILING AND NOT RANGE_ESTIMATE_REQUIRE_DEPENDENCIES)
    message(STATUS "${what} not found for the target: ${left_out} left out")
  else()
    set(groups "")
    if(CMAKE_CROSSCOMPILING)
      set(groups " cross")
    endif()
    message(FATAL_ERROR
      "${what} not found (Debian package ${package}). "
      "Run scripts/install-dependencies${groups}, which installs what the build and tests need.")
  endif()
endfunction()
