// The update offer and the update status the Settings page shows.
export { UpdateOffer } from "./UpdateOffer";
export {
  REMIND_KEY,
  readUpdateStatus,
  reminderTime,
  shouldOffer,
  updateStatusText,
  useUpdate,
  type UpdateHandle,
  type UpdateStatus,
} from "./useUpdate";
