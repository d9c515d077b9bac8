#!/bin/sh
# Runs the program named by the first argument, ffmpeg or ffprobe, with the
# remaining arguments. Anything else is refused.
# Both run exactly as given: whether ffmpeg may replace an existing file is the
# caller's choice (-y), never the image's.
case "${1-}" in
  ffmpeg)
    shift
    exec /usr/bin/ffmpeg "$@"
    ;;
  ffprobe)
    shift
    exec /usr/bin/ffprobe "$@"
    ;;
  "")
    echo "my-ffmpeg: name the program to run: ffmpeg or ffprobe" >&2
    exit 2
    ;;
  *)
    echo "my-ffmpeg: '$1' is not a program of this image; use ffmpeg or ffprobe" >&2
    exit 2
    ;;
esac
