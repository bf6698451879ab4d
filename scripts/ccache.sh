# Sourced by the build scripts: compile through ccache when it is installed, so a
# repeated run rebuilds only what changed. Without ccache nothing changes; a launcher
# the caller set already is kept.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
