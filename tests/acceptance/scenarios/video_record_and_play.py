"""Recording a short video in the scan window and playing it back in the main window: Record and
Stop make an MP4 (ffprobe: H.264 at the recording size, a few seconds long) that joins the page
list; Play in the main window runs the play time on and shows the recorded picture in the page
view until the video ends, when Play is offered again and the picture goes."""

import os
import time

from harness import check, wait_for
from harness.checks import files_under, region_ink, video_streams
from harness.steps import open_scan_window


def run(s):
    main = s.start(camera=s.demo_camera("07-letter.jpg"))
    scan = open_scan_window(s, main)
    started = time.monotonic()
    scan.click("StartRecording")
    scan.wait_control("StopRecording", what="offered while recording")
    check(not scan.control("StartRecording").enabled, "Record can be pressed again while recording")
    scan.wait_control("labRecordingTime", lambda c: c.text >= "00:00:03", "three seconds recorded")
    s.shot("recording")
    scan.click("StopRecording")
    # The video lasts the time it was recorded for: a loaded machine takes longer to show three
    # seconds recorded, which counts the frames the encoder got.
    recorded = time.monotonic() - started
    scan.wait_control("Label_count_handle", lambda c: c.text == "1", "the recording counted")
    scan.click("closebtn")
    scan.wait_gone()

    wait_for(lambda: len(main.items("pic_list")) == 1, "the recording in the main window's list")
    videos = files_under(os.path.join(s.program.home, "Documents"), r"\.mp4$")
    check(len(videos) == 1, f"the storage folder holds the videos {videos}")
    check([c.text for c in main.controls(list_name="pic_list") if c.text.endswith(".mp4")] ==
          [os.path.basename(videos[0])], "the list does not name the recording")
    streams, container = video_streams(s.wait_file(videos[0])[0])
    video = [stream for stream in streams if stream.get("codec_type") == "video"]
    check(len(video) == 1 and video[0].get("codec_name") == "h264", f"the recording's streams are {streams}")
    check((video[0].get("width"), video[0].get("height")) == (1920, 1080), f"the video is {video[0]}")
    duration = float(container.get("duration", 0))
    check(2.5 <= duration <= recorded + 2 and int(video[0].get("nb_frames", 0)) >= 10,
          f"the recording lasts {duration} s with {video[0].get('nb_frames')} frames after {recorded:.1f} s recording")

    panel = main.control("imgpanel").rect
    main.click("videoPlaybtnPlay")
    main.wait_control("videoPlaybtnPause", what="offered while playing")
    s.wait_picture(panel, "the page view playing the video")
    main.wait_control("labelPlayTime1", lambda c: c.text >= "00:00:01", "the play time running")
    s.shot("playing")
    main.wait_control("videoPlaybtnPlay", what="offered again once the video ended", timeout=duration * 4 + 60)
    wait_for(lambda: region_ink(s.grab(), panel) < 0.002, "the video's picture to go once it ended")
    s.shot("played")
    s.quit(main)
