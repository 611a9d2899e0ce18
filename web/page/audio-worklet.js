// audio-worklet.js - plays the panel's mix: 16-bit samples each tick makes,
// posted from the page, queued and played in order at the context's rate
// (22050 a second, the mixer's). An empty queue plays silence; a queue that
// grows past a second (the tab was starved) drops its oldest samples.
class PanelSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.head = 0;  // read position in queue[0]
    this.queued = 0;
    this.port.onmessage = (e) => {
      const chunk = e.data;
      this.queue.push(chunk);
      this.queued += chunk.length;
      while (this.queued - this.head > sampleRate && this.queue.length > 1) {
        this.queued -= this.queue.shift().length;
        this.head = 0;
      }
    };
  }
  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length) {
      const chunk = this.queue[0];
      const n = Math.min(out.length - i, chunk.length - this.head);
      for (let k = 0; k < n; ++k) out[i + k] = chunk[this.head + k] / 32768;
      i += n;
      this.head += n;
      if (this.head === chunk.length) {
        this.queue.shift();
        this.queued -= chunk.length;
        this.head = 0;
      }
    }
    out.fill(0, i);
    for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
    return true;
  }
}
registerProcessor('panel-sound', PanelSound);
